/*
 * Checks that temporary part names can be told from users' files by a check built into the name,
 * so that a similar-looking name is not taken for one of them.
 */
#include "engine/part_names.h"

#include <set>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(PartNamesTest, MadeNamesAreRecognisedAndUsersNamesAreNot) {
  std::set<QByteArray> made;
  for (int i = 0; i < 200; ++i) {
    const QByteArray name = MakePartName();
    EXPECT_TRUE(IsPartName(name)) << name.constData();
    made.insert(name);
  }
  // The set drops duplicates, so 200 entries mean that no name was made twice.
  EXPECT_EQ(made.size(), 200u);

  QByteArray changed = MakePartName();
  // Index 6 is the third character after ".qv~"; the swap always yields a different digit.
  changed[6] = changed[6] == 'a' ? 'b' : 'a';  // one random digit changed: the check fails
  const QByteArray userNames[] = {changed,
                                  ".qv~0000000000000000zzzz.part",
                                  ".qv~0123456789abcdef0000.part",
                                  "report.part",
                                  ".qv~.part",
                                  QByteArray(MakePartName()).append('x'),
                                  QByteArray(MakePartName()).toUpper()};
  for (const QByteArray& name : userNames) EXPECT_FALSE(IsPartName(name)) << name.constData();
}

}  // namespace
}  // namespace qv
