#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace brumora {

// Takes out of a text what diagnostic lines and error reports must never carry: the values its
// source names at the moment of the call (the session token, the device id) and every sign-in
// link and start value, each replaced by kHiddenMark; and the user's home folder at the start of
// a path (it holds the login name on most systems), replaced by "~". The source may be asked from
// any thread.
class SensitiveTextScrubber {
 public:
  using ValueSource = std::function<QStringList()>;

  static inline const QString kHiddenMark = QStringLiteral("[hidden]");

  // `home` empty: the user's home folder.
  explicit SensitiveTextScrubber(ValueSource values = {}, QString home = {});

  [[nodiscard]] QString scrub(QString text) const;
  // The sign-in links and start values only.
  [[nodiscard]] static QString scrubLinks(QString text);

 private:
  ValueSource _values;
  // The home folder as written in paths (both separators on Windows), longest first, and where
  // it begins a path.
  QList<std::pair<QString, QRegularExpression>> _homes;
};

}  // namespace brumora
