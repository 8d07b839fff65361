#include <QApplication>

#include <gmock/gmock.h>

#include "support/test_env.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // Runs in the tests tell no desktop: only a bus a test sets up itself is used.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-test-bus");
  QApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new qv::test::QuorvaneEnvironment);
  return RUN_ALL_TESTS();
}
