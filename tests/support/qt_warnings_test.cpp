// The shared main's check on Qt warnings: an unexpected one fails the test, a known remark does not.
#include "tests/support/qt_warnings.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace {

// EXPECT_NONFATAL_FAILURE passes only when the statement adds exactly one nonfatal failure
// containing the text, so this proves the handler installed by the shared main reports each kind
// with its own wording.
TEST(QtWarnings, AnUnexpectedWarningFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(qWarning("a property that does not exist"), "unexpected Qt warning");
    EXPECT_NONFATAL_FAILURE(qCritical("a critical remark"), "unexpected Qt critical message");
}

TEST(QtWarnings, KnownRemarksOfTheTestPlatformPass)
{
    // Logged for real: if the handler did not match this known start, the test itself would fail;
    // info messages are not checked.
    qWarning("This plugin does not support raise()");
    qInfo("information never fails a test");
    EXPECT_TRUE(lumbra::test::harmlessQtWarning("js", u"Uncaught ReferenceError: x is not defined"_s));
    EXPECT_TRUE(lumbra::test::harmlessQtWarning("default", u"libpng error: Read Error"_s));
    EXPECT_FALSE(lumbra::test::harmlessQtWarning("default", u"QObject::connect: No such signal Foo::bar()"_s));
    EXPECT_FALSE(lumbra::test::harmlessQtWarning(nullptr, u"QThread: Destroyed while thread is still running"_s));
}

}  // namespace
