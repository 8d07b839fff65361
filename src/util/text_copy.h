#pragma once
// Copying a text into a string that is used again and again (a record filled for file after
// file): the string's own buffer takes the characters once it has one, so that it holds no
// share of a text another thread holds, whose shared count would go back and forth between
// the two, and the next copy needs no allocation.
#include <QString>
#include <QStringView>
#include <cstring>

namespace qv {

inline void CopyTextInto(QString& s, QStringView text) {
  if (s.constData() == text.data() && s.size() == text.size()) return;
  if (s.isDetached() && s.capacity() >= text.size()) {
    s.resize(text.size());
    if (!text.isEmpty())
      std::memcpy(s.data(), text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
  } else {
    s = text.toString();
  }
}

}  // namespace qv
