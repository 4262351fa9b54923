#include "services/privacy/sensitive_text.h"

#include <QRegularExpression>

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

}  // namespace

SensitiveTextScrubber::SensitiveTextScrubber(ValueSource values) : _values(std::move(values)) {}

QString SensitiveTextScrubber::scrub(QString text) const {
  if (_values) {
    for (const QString& value : _values()) {
      if (value.size() >= kShortestValue) text.replace(value, kHiddenMark, Qt::CaseInsensitive);
    }
  }
  return scrubLinks(std::move(text));
}

QString SensitiveTextScrubber::scrubLinks(QString text) {
  text.replace(signInLink(), kHiddenMark);
  text.replace(startValue(), QStringLiteral("\\1") + kHiddenMark);
  return text;
}

}  // namespace brumora
