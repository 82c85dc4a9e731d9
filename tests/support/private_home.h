// A home of the test's own, so tests running beside each other share no settings, caches or
// runtime files, and the program under test plays the built-in station's demo set without looking
// for updates. The variables it sets stay set while the object lives and are put back as they were
// when it goes, also LUMBRA_SERVICE_URL, which a test may point at a page of its own meanwhile.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

namespace test_support {

class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    void set(const char* name, const QByteArray& value);
    void unset(const char* name);
    void remember(const char* name);

    QTemporaryDir m_folder;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_previous;
};

}  // namespace test_support
