#include "services/privacy/sensitive_text.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace brumora {
namespace {

// Shorter values are not secrets worth a scan (and would hide ordinary words).
constexpr qsizetype kShortestValue = 6;

// The patterns are never destroyed: diagnostic lines written while the process ends (after
// static destructors have run) are still scrubbed with them.

// A link that carries a start value, or any Telegram resolve link: the whole link goes.
const QRegularExpression& signInLink() {
  static const auto* re = new QRegularExpression(
      QStringLiteral(R"((?:\b[a-z][a-z0-9+.\-]*://[^\s"'<>]*[?&]start=[^\s"'<>]*)|(?:\btg://resolve[^\s"'<>]*))"),
      QRegularExpression::CaseInsensitiveOption);
  return *re;
}

// A start value outside a link ("start=…").
const QRegularExpression& startValue() {
  static const auto* re = new QRegularExpression(QStringLiteral(R"((\bstart=)[^\s&"'<>]+)"),
                                                 QRegularExpression::CaseInsensitiveOption);
  return *re;
}

// Where `home` begins a path in a text: not inside a longer name before it, and followed by a
// separator or the path's end.
QRegularExpression homePattern(const QString& home) {
  return QRegularExpression(
      QStringLiteral(R"((?<![\w.\-])%1(?![\w\-]|\.[\w\-]))").arg(QRegularExpression::escape(home)),
      QRegularExpression::CaseInsensitiveOption);
}

}  // namespace

SensitiveTextScrubber::SensitiveTextScrubber(ValueSource values, QString home) : _values(std::move(values)) {
  if (home.isEmpty()) home = QDir::homePath();
  home = QDir::cleanPath(home);
  // A root folder as home says nothing about the user.
  if (home.size() <= 1 || QDir(home).isRoot()) return;
  QStringList forms{home, QDir::toNativeSeparators(home)};
  const QString canonical = QFileInfo(home).canonicalFilePath();
  if (!canonical.isEmpty()) forms << canonical << QDir::toNativeSeparators(canonical);
  forms.removeDuplicates();
  std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& form : forms) _homes.append({form, homePattern(form)});
}

QString SensitiveTextScrubber::scrub(QString text) const {
  if (_values) {
    for (const QString& value : _values()) {
      if (value.size() >= kShortestValue) text.replace(value, kHiddenMark, Qt::CaseInsensitive);
    }
  }
  for (const auto& [home, pattern] : _homes) {
    if (text.contains(home, Qt::CaseInsensitive)) text.replace(pattern, QStringLiteral("~"));
  }
  return scrubLinks(std::move(text));
}



QString SensitiveTextScrubber::scrubLinks(QString text) {
  text.replace(signInLink(), kHiddenMark);
  text.replace(startValue(), QStringLiteral("\\1") + kHiddenMark);
  return text;
}

}  // namespace brumora
