#pragma once

// The kinds of text from outside (a user's typing on another device, an imported file, the back
// end) that a screen must show at any length and of any shape, and the checks a screen showing
// them must pass: every control inside the window, one-line texts on one line.

#include <QAbstractButton>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

namespace brumora::test {

struct OutsideTextKind {
  const char* name;
  QString text;
};

// A text of `length` characters: one unbroken word, or words of seven letters.
inline QString outsideTextOfLength(int length, bool spaces) {
  QString text;
  text.reserve(length);
  for (int i = 0; text.size() < length; ++i) {
    text.append(spaces && i % 8 == 7 ? QLatin1Char(' ') : QChar(u'A' + i % 26));
  }
  return text;
}

inline std::vector<OutsideTextKind> outsideTextKinds() {
  return {
      {"unbroken32", outsideTextOfLength(32, false)},
      {"unbroken80", outsideTextOfLength(80, false)},
      {"words200", outsideTextOfLength(200, true)},
      {"unbroken1000", outsideTextOfLength(1000, false)},
      {"emoji", QString::fromUtf8("🥌🥌 Stones 🏆🏆 Ice 🧹🧹 Brooms 🥌🥌")},
      {"combiningMarks", QString::fromUtf8("Z\u0351\u0352\u0353a\u0354\u0355l\u0356\u0357g\u0358\u0359o Curling")},
      {"rightToLeft", QString::fromUtf8("نادي الكيرلنغ الشمالي")},
      {"lineBreak", QStringLiteral("North\nStars")},
      {"ampersand", QStringLiteral("Rock & Roll")},
  };
}

inline std::string outsideTextCaseName(const OutsideTextKind& kind) { return kind.name; }

// The visible buttons under `root` that reach out of `window` at its sides (an empty list when
// all are inside); below its bottom a page scrolls.
inline QStringList buttonsOutside(const QWidget* window, const QWidget* root) {
  QStringList outside;
  const QRect room = window->rect();
  for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(window) || button->width() <= 0) continue;
    const QRect shown(button->mapTo(window, QPoint(0, 0)), button->size());
    if (shown.left() < room.left() || shown.right() > room.right()) {
      outside.append(QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
                         .arg(button->objectName(), button->text())
                         .arg(shown.x())
                         .arg(shown.y())
                         .arg(shown.width())
                         .arg(shown.height()));
    }
  }
  return outside;
}

}  // namespace brumora::test
