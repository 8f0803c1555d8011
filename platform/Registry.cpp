#include "Registry.h"
#include "AtomicFile.h"
#include "FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QStringDecoder>

#include <cctype>
#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <ctime>

namespace {
const QLatin1String kExportHeader("Windows Registry Editor Version 5.00");

enum class ValueType { String, Integer };

struct RegValue {
    QString name;
    ValueType type = ValueType::String;
    QString text;
    quint32 number = 0;
};

// Names compare without regard to case; this is the form they are looked up by.
QString nameKey(const QString& name)
{
    return name.toCaseFolded();
}

// One key of the tree: its own name as first spelled, its parent and children.
// A key is listed when the file names it or the program created it; a parent
// that only a deeper key implies is not, so that a deep key costs its one line.
struct RegKey {
    QString name;
    qsizetype parent = -1;
    bool listed = false;
    QHash<QString, qsizetype> children;
    QList<RegValue> values;
    QHash<QString, qsizetype> index;

    const RegValue* value(const QString& name) const
    {
        const auto found = index.constFind(nameKey(name));
        return found == index.cend() ? nullptr : &values[*found];
    }

    // Replaces the data and type of a value of that name, keeping its spelling.
    void set(const RegValue& changed)
    {
        const QString key = nameKey(changed.name);
        if (const auto found = index.constFind(key); found != index.cend()) {
            RegValue& v = values[*found];
            v = RegValue{v.name, changed.type, changed.text, changed.number};
            return;
        }
        index.insert(key, values.size());
        values.append(changed);
    }
};

// Which parents a new key brings into the list: the program creates them as
// keys of their own; a file's key line only implies them.
enum class Parents { Listed, Implied };

// Keys are found by walking their path one name at a time, so that time and
// memory grow with the path's length, not with its square.
struct Hive {
    QList<RegKey> keys;
    QHash<QString, qsizetype> roots;

    qsizetype find(const QString& path) const
    {
        qsizetype at = -1;
        for (const QString& name : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
            const QHash<QString, qsizetype>& level = at < 0 ? roots : keys[at].children;
            at = level.value(nameKey(name), -1);
            if (at < 0)
                return -1;
        }
        return at;
    }

    // The key's index, after adding it and its missing parents.
    qsizetype ensure(const QString& path, Parents parents)
    {
        const QStringList names = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        qsizetype at = -1;
        for (qsizetype n = 0; n < names.size(); ++n) {
            const QString key = nameKey(names[n]);
            const qsizetype child = (at < 0 ? roots : keys[at].children).value(key, -1);
            if (child >= 0) {
                at = child;
            } else {
                keys.append(RegKey{names[n], at, parents == Parents::Listed, {}, {}, {}});
                (at < 0 ? roots : keys[at].children).insert(key, keys.size() - 1);
                at = keys.size() - 1;
            }
        }
        if (at >= 0)
            keys[at].listed = true;
        return at;
    }

    QString path(qsizetype at) const
    {
        QStringList names;
        for (; at >= 0; at = keys[at].parent)
            names.prepend(keys[at].name);
        return names.join(QLatin1Char('\\'));
    }
};

QString normalKeyPath(const QString& key)
{
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

// A key path with a control character could not be written back as one section line.
bool storableKeyPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    for (QChar c : path)
        if (c.unicode() < 32)
            return false;
    return true;
}

[[noreturn]] void throwDamaged(const QString& file, const QString& where)
{
    throw ERegistryException(QStringLiteral("The settings file %1 is damaged%2; it was left as it is.").arg(file, where));
}

// Reads the export syntax: an optional header line, "[key]" lines, and value lines
// '"name"="text"', '"name"=dword:0000002a' or '@=...' for the unnamed value.
// Strings escape " and \ with a backslash and may span lines.
class HiveReader {
public:
    HiveReader(const QString& text, const QString& file) : text_(text), file_(file) {}

    Hive read()
    {
        while (pos_ < text_.size()) {
            skipBlanks();
            if (atLineEnd()) {
                endLine();
                continue;
            }
            const QChar c = text_[pos_];
            if (c == QLatin1Char(';'))
                restOfLine();
            else if (c == QLatin1Char('['))
                readKeyLine();
            else if (c == QLatin1Char('"') || c == QLatin1Char('@'))
                readValueLine();
            else if (restOfLine().trimmed() != kExportHeader || !hive_.keys.isEmpty())
                damaged();
            endLine();
        }
        return hive_;
    }

private:
    [[noreturn]] void damaged() const { throwDamaged(file_, QStringLiteral(" at line %1").arg(line_)); }

    bool atLineEnd() const
    {
        return pos_ >= text_.size() || text_[pos_] == QLatin1Char('\n') || text_[pos_] == QLatin1Char('\r');
    }

    void skipBlanks()
    {
        while (pos_ < text_.size() && (text_[pos_] == QLatin1Char(' ') || text_[pos_] == QLatin1Char('\t')))
            ++pos_;
    }

    QString restOfLine()
    {
        const qsizetype start = pos_;
        while (!atLineEnd())
            ++pos_;
        return text_.mid(start, pos_ - start);
    }

    // Only blanks may follow; then CR LF, LF or CR.
    void endLine()
    {
        skipBlanks();
        if (!atLineEnd())
            damaged();
        if (pos_ < text_.size() && text_[pos_] == QLatin1Char('\r'))
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == QLatin1Char('\n'))
            ++pos_;
        ++line_;
    }

    void readKeyLine()
    {
        const QString line = restOfLine().trimmed();
        if (!line.endsWith(QLatin1Char(']')))
            damaged();
        const QString path = normalKeyPath(line.mid(1, line.size() - 2));
        if (path.isEmpty())
            damaged();
        currentKey_ = hive_.ensure(path, Parents::Implied);
    }

    void readValueLine()
    {
        if (currentKey_ < 0)
            damaged();
        RegValue value;
        if (text_[pos_] == QLatin1Char('@'))
            ++pos_;
        else
            value.name = quoted();
        skipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != QLatin1Char('='))
            damaged();
        ++pos_;
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == QLatin1Char('"')) {
            value.text = quoted();
        } else {
            value.type = ValueType::Integer;
            value.number = dword();
        }
        hive_.keys[currentKey_].set(value);
    }

    QString quoted()
    {
        QString out;
        ++pos_;
        while (pos_ < text_.size()) {
            const QChar c = text_[pos_++];
            if (c == QLatin1Char('"'))
                return out;
            if (c == QLatin1Char('\n'))
                ++line_;
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (pos_ >= text_.size() || (text_[pos_] != QLatin1Char('\\') && text_[pos_] != QLatin1Char('"')))
                damaged();
            out += text_[pos_++];
        }
        damaged();
    }

    quint32 dword()
    {
        const QLatin1String prefix("dword:");
        if (!QStringView(text_).mid(pos_).startsWith(prefix, Qt::CaseInsensitive))
            damaged();
        pos_ += prefix.size();
        const qsizetype start = pos_;
        while (pos_ < text_.size() && pos_ - start < 8 && isxdigit(text_[pos_].toLatin1()))
            ++pos_;
        bool ok = false;
        const quint32 number = text_.mid(start, pos_ - start).toUInt(&ok, 16);
        if (!ok)
            damaged();
        return number;
    }

    const QString& text_;
    const QString& file_;
    qsizetype pos_ = 0;
    int line_ = 1;
    Hive hive_;
    qsizetype currentKey_ = -1;
};

QString quotedText(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString hiveText(const Hive& hive)
{
    QString out = kExportHeader + QLatin1Char('\n');
    for (qsizetype k = 0; k < hive.keys.size(); ++k) {
        const RegKey& key = hive.keys[k];
        if (!key.listed)
            continue;
        out += QLatin1String("\n[") + hive.path(k) + QLatin1String("]\n");
        for (const RegValue& v : key.values) {
            out += v.name.isEmpty() ? QStringLiteral("@") : quotedText(v.name);
            out += QLatin1Char('=');
            out += v.type == ValueType::String ? quotedText(v.text)
                                               : QStringLiteral("dword:%1").arg(v.number, 8, 16, QLatin1Char('0'));
            out += QLatin1Char('\n');
        }
    }
    return out;
}

QString configFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1String("/.config");
    return base + QLatin1String("/Orvandel");
}

// What identifies one version of the file: an atomic replace gives a new inode.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileVersion& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
            && changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<FileVersion> versionOf(int descriptor)
{
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return std::nullopt;
    return FileVersion{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// The last hive read, kept while the file on disk stays the same version.
struct HiveCache {
    std::mutex mutex;
    QString path;
    FileVersion version;
    Hive hive;
    bool valid = false;
};

// File time stamps come from a coarse clock: a file changed in the current tick
// may change again without its stamp moving, so its version is not trusted yet.
bool recentlyModified(const FileVersion& version)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const qint64 ageNs = (qint64(now.tv_sec) - version.modified.tv_sec) * 1000000000
        + (now.tv_nsec - version.modified.tv_nsec);
    return ageNs < 50 * 1000000;
}

HiveCache& hiveCache()
{
    static HiveCache cache;
    return cache;
}

Hive parseHive(const QByteArray& bytes, const QString& path)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throwDamaged(path, QStringLiteral(" (not UTF-8 text)"));
    return HiveReader(text, path).read();
}

enum class Read { Cached, Afresh };

// The file's hive; with Cached, read again only when the file changed on disk
// since the last read. A change reads afresh: under the lock nothing may be missed.
Hive loadHive(Read how = Read::Cached)
{
    const QString path = registryFilePath();
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw ERegistryException(QStringLiteral("The settings file %1 cannot be read: %2").arg(path, file.errorString()));
    const std::optional<FileVersion> version = versionOf(file.handle());
    HiveCache& cache = hiveCache();
    {
        const std::lock_guard<std::mutex> lock(cache.mutex);
        if (how == Read::Cached && version && cache.valid && cache.path == path && cache.version == *version)
            return cache.hive;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ERegistryException(QStringLiteral("The settings file %1 cannot be read: %2").arg(path, file.errorString()));
    Hive hive = parseHive(bytes, path);
    if (version) {
        const std::lock_guard<std::mutex> lock(cache.mutex);
        cache.path = path;
        cache.version = *version;
        cache.hive = hive;
        cache.valid = !recentlyModified(*version);
    }
    return hive;
}

bool ensureFolder(const QString& folder)
{
    if (!QDir().mkpath(QFileInfo(folder).path()))
        return false;
    return ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EEXIST;
}

// No reader ever sees a half-written file.
bool saveAtomically(const QString& path, const QByteArray& bytes)
{
    AtomicFile file(path, 0600);
    return file.create() && file.writeAndSync(bytes) && file.moveIntoPlace();
}

// Applies change to what the file holds now; false when the result could not be saved.
bool changeHive(const std::function<void(Hive&)>& change)
{
    const QString folder = configFolder();
    if (!ensureFolder(folder))
        return false;
    // Held while the change re-reads and replaces the file.
    const FileLock lock(folder + QLatin1String("/registry.reg.lock"));
    if (!lock.held())
        return false;
    Hive hive = loadHive(Read::Afresh);
    change(hive);
    return saveAtomically(registryFilePath(), hiveText(hive).toUtf8());
}

std::optional<RegValue> readValue(const std::optional<QString>& key, const QString& name)
{
    if (!key)
        return std::nullopt;
    const Hive hive = loadHive();
    const qsizetype index = hive.find(*key);
    if (index < 0)
        return std::nullopt;
    const RegValue* value = hive.keys[index].value(name);
    return value ? std::optional<RegValue>(*value) : std::nullopt;
}

void writeValue(const std::optional<QString>& key, const RegValue& value)
{
    if (!key || !changeHive([&](Hive& hive) { hive.keys[hive.ensure(*key, Parents::Listed)].set(value); }))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1' in the settings file %2")
                                     .arg(value.name, registryFilePath()));
}
}  // namespace

bool ensureRegistryFolder()
{
    return ensureFolder(configFolder());
}

QString registryFilePath()
{
    return configFolder() + QLatin1String("/registry.reg");
}

bool Registry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = normalKeyPath(key);
    if (!storableKeyPath(path))
        return false;
    if (loadHive().find(path) < 0) {
        if (!canCreate || !changeHive([&](Hive& hive) { hive.ensure(path, Parents::Listed); }))
            return false;
    }
    currentKey_ = path;
    return true;
}

void Registry::CloseKey()
{
    currentKey_.reset();
}

bool Registry::KeyExists(const QString& key) const
{
    return loadHive().find(normalKeyPath(key)) >= 0;
}


bool Registry::ValueExists(const QString& name) const
{
    return readValue(currentKey_, name).has_value();
}

std::optional<QString> Registry::ReadString(const QString& name) const
{
    const std::optional<RegValue> value = readValue(currentKey_, name);
    if (!value || value->type != ValueType::String)
        return std::nullopt;
    return value->text;
}

std::optional<qint32> Registry::ReadInteger(const QString& name) const
{
    const std::optional<RegValue> value = readValue(currentKey_, name);
    if (!value || value->type != ValueType::Integer)
        return std::nullopt;
    return qint32(value->number);
}

void Registry::WriteString(const QString& name, const QString& value)
{
    writeValue(currentKey_, RegValue{name, ValueType::String, value, 0});
}

void Registry::WriteInteger(const QString& name, qint32 value)
{
    writeValue(currentKey_, RegValue{name, ValueType::Integer, {}, quint32(value)});
}
