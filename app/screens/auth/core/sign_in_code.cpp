/*
 * Picks the digits out of entered text and plans how they fill the code boxes.
 */
#include "screens/auth/core/sign_in_code.h"

namespace brumora {

QString codeDigits(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') digits.append(c);
  return digits;
}

CodeSpread spreadCode(const QString& text) {
  const QString digits = codeDigits(text).left(kSignInCodeLength);
  CodeSpread spread;
  for (int i = 0; i < digits.size(); ++i) spread.boxes[static_cast<std::size_t>(i)] = digits.at(i);
  if (digits.size() == kSignInCodeLength) {
    spread.focus = kSignInCodeLength - 1;
    spread.verify = true;
  } else if (!digits.isEmpty()) {
    // "123" fills boxes 0 to 2 and focuses box 3.
    spread.focus = static_cast<int>(digits.size());
  }
  return spread;
}

}  // namespace brumora
