#include <QApplication>

#include <gmock/gmock.h>

#include "support/test_env.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new qv::test::QuorvaneEnvironment);
  return RUN_ALL_TESTS();
}
