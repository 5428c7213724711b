#ifndef FLAGFILE_H
#define FLAGFILE_H

#include <QString>

#include <functional>

class QDateTime;
class QLockFile;
class QSettings;

// Kelvra.ini as the saver's processes share it. Each access is a settings object of its own,
// made and done with while the process has the turn at the file, so that no access straddles
// another process's write. Nothing is kept between calls.
class FlagFile
{
public:
    explicit FlagFile(const QString &path);

    // What `read` finds in the file's current content; false where the file can't be read.
    bool read(const std::function<bool(const QSettings &)> &read) const;
    // Writes what `change` sets, in one rewrite of the file; dropped where it can't be written.
    void write(const std::function<void(QSettings &)> &change) const;

private:
    QString turnPath() const;
    bool takeTurn(QLockFile &turn) const;
    bool isFileOrAbsent() const;
    bool clearLeftoverQtLock() const;
    void moveTimeOn(const QDateTime &before) const;

    const QString path;
};

#endif
