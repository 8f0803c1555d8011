#pragma once
// The per-user key store that stands in for HKEY_CURRENT_USER: one text file in
// the registry export syntax, shared safely by every running program of the user.
#include "Exception.h"

#include <QString>
#include <optional>

// A damaged or unreadable store, a failed write, or a value of the wrong type.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// $XDG_CONFIG_HOME/Orvandel/registry.reg, with ~/.config when the variable is unset.
QString registryFilePath();
// The store's folder, made owner-only when missing, for files that go with the
// settings; false when it cannot be made.
bool ensureRegistryFolder();

// Key paths ("Software\Orvandel\VarnelLumo") and value names compare without regard
// to case. Every call reads the file afresh; every change re-reads it under a lock
// and replaces it atomically, so concurrent writers never lose each other's values.
// A damaged or unreadable file raises ERegistryException and is never rewritten.
class Registry {
public:
    // Makes key the current key; false when it is missing and canCreate is off, or
    // when creating it (with its missing parents) could not be saved.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();
    bool KeyExists(const QString& key) const;

    // The current key's values; with no current key nothing exists.
    bool ValueExists(const QString& name) const;
    // Empty when the value is missing or of the other type.
    std::optional<QString> ReadString(const QString& name) const;
    std::optional<qint32> ReadInteger(const QString& name) const;
    // Replace a value of that name whatever its type; raise ERegistryException
    // when there is no current key or the change could not be saved.
    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, qint32 value);

private:
    std::optional<QString> currentKey_;
};
