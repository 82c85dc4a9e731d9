// Fails the running test on a Qt warning or critical message that is not known to be harmless, so
// a misuse of Qt (a bad connection, a wrong thread, a broken property) cannot pass unseen.
#pragma once

#include <QString>
#include <QtGlobal>

namespace lumbra::test {

// Whether a warning is one of the known remarks of the headless test platform, the web engine or a
// decoder fed broken input on purpose, which say nothing about the program.
bool harmlessQtWarning(const char* category, const QString& message);

// Installs the check for its lifetime and passes every message on to the handler before it.
class QtWarningGuard {
public:
    QtWarningGuard();
    ~QtWarningGuard();
    QtWarningGuard(const QtWarningGuard&) = delete;
    QtWarningGuard& operator=(const QtWarningGuard&) = delete;
};

}  // namespace lumbra::test
