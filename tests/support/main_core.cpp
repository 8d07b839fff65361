/*
 * Runs the linked GoogleMock tests under a QCoreApplication, so no GUI platform is needed.
 */
#include <QCoreApplication>

#include <gmock/gmock.h>

#include "support/test_env.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new qv::test::QuorvaneEnvironment);
  return RUN_ALL_TESTS();
}
