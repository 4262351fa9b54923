#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace brumora {

// Takes out of a text what diagnostic lines and error reports must never carry: the values its
// source names at the moment of the call (the session token, the device id) and every sign-in
// link and start value. Each is replaced by kHiddenMark.
class SensitiveTextScrubber {
 public:
  using ValueSource = std::function<QStringList()>;

  static inline const QString kHiddenMark = QStringLiteral("[hidden]");

  explicit SensitiveTextScrubber(ValueSource values = {});

  [[nodiscard]] QString scrub(QString text) const;
  // The sign-in links and start values only: for lines written off the UI thread, where the
  // value source must not be asked.
  [[nodiscard]] static QString scrubLinks(QString text);

 private:
  ValueSource _values;
};

}  // namespace brumora
