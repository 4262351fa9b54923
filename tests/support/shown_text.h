#pragma once

// What a label or a tooltip puts on screen, for tests that check that outside text (names from
// a user, a file or the back end) is shown exactly as it stands and never read as markup.

#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWidget>

namespace brumora::test {

// Markup sample names that Qt's automatic format would draw as something else.
inline QStringList tagLikeNames() {
  return {QStringLiteral("Sweden <B>"), QStringLiteral("<s>Old</s> Lions"), QStringLiteral("Pool <A>")};
}

// The text of `text` as Qt draws it in `format`: markup read as markup, anything else as it stands.
inline QString drawnText(const QString& text, Qt::TextFormat format) {
  const bool rich = format == Qt::RichText || format == Qt::MarkdownText ||
                    (format == Qt::AutoText && Qt::mightBeRichText(text));
  if (!rich) return text;
  if (format == Qt::MarkdownText) {
    QTextDocument doc;
    doc.setMarkdown(text);
    return doc.toPlainText();
  }
  return QTextDocumentFragment::fromHtml(text).toPlainText();
}

// What the label shows (its text, or the text its markup draws); a non-breaking space reads as a
// space.
inline QString shownText(const QLabel* label) {
  return drawnText(label->text(), label->textFormat()).replace(QChar(0x00A0), QLatin1Char(' '));
}

// What a tooltip shows: Qt draws a tip that might be markup as markup.
inline QString shownToolTip(const QString& tip) { return drawnText(tip, Qt::AutoText); }

// The texts of the labels under `root` that are shown on screen.
inline QStringList shownTexts(const QWidget* root) {
  QStringList texts;
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (label->isVisibleTo(root) && !label->text().isEmpty()) texts.append(shownText(label));
  }
  return texts;
}

// Whether some shown label text under `root` holds `text` as it stands.
inline bool showsText(const QWidget* root, const QString& text) {
  for (const QString& shown : shownTexts(root))
    if (shown.contains(text)) return true;
  return false;
}

// The texts of the labels under `root` whose text holds one of `names` but that do not show it
// as it stands (markup read as markup): empty when every name is shown as typed.
inline QStringList labelsMangling(const QWidget* root, const QStringList& names) {
  QStringList mangled;
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    for (const QString& name : names) {
      if (label->text().contains(name) && !shownText(label).contains(name)) mangled.append(label->text());
    }
  }
  return mangled;
}

}  // namespace brumora::test
