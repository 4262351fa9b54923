#pragma once

#include "models/tournament.h"
#include "ui/focus_ring.h"
#include "widgets/section_mark.h"

#include <QAbstractButton>
#include <QWidget>

#include <exception>
#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace brumora {

class SnackBars;
class StoneIcon;

// The discipline switch of the header: filled in the primary colour for mixed doubles, a
// quiet outlined pill for classic; the change animates.
class DisciplinePill : public QAbstractButton {
  Q_OBJECT

 public:
  explicit DisciplinePill(QWidget* parent = nullptr);
  void setMixed(bool mixed);
  [[nodiscard]] bool isMixed() const { return _mixed; }
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _mixed = false;
  qreal _fill = 0;  // 0 classic look, 1 mixed-doubles look
  QVariantAnimation* _anim;
};

// The New game banner: a blue gradient, the stone and "New game", and the Get started button.
class HeroBanner : public QWidget {
  Q_OBJECT

 public:
  explicit HeroBanner(QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& button);
  void setCompact(bool compact);
  [[nodiscard]] QPushButton* button() const { return _button; }

 Q_SIGNALS:
  void activated();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QLabel* _title;
  QPushButton* _button;
  QVariantAnimation* _inset;
};

// A section title row: the mark, the title, and one or two links at the right.
class SectionHeader : public QWidget {
  Q_OBJECT

 public:
  SectionHeader(SectionMark mark, bool twoLinks, QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& link, const QString& secondLink = {});
  [[nodiscard]] QPushButton* link() const { return _link; }
  [[nodiscard]] QPushButton* secondLink() const { return _second; }

 private:
  QLabel* _title;
  QPushButton* _link;
  QPushButton* _second = nullptr;
};

// One tournament in the strip: trophy, close button, name and "location • date". A stop of the
// Tab chain: Enter or Space opens it, Left and Right move to the neighbouring card.
class TournamentCard : public QWidget, public FocusRingShape {
  Q_OBJECT

 public:
  static constexpr int kWidth = 155;
  TournamentCard(const Tournament& tournament, QWidget* parent = nullptr);
  // Shows another state of the tournament (or another tournament).
  void setTournament(const Tournament& tournament);
  [[nodiscard]] QAbstractButton* closeButton() const { return _close; }
  [[nodiscard]] QRectF focusRingRect() const override { return QRectF(rect()); }
  [[nodiscard]] qreal focusRingRadius() const override { return kRadius; }

 Q_SIGNALS:
  void activated();
  void deleteRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static constexpr qreal kRadius = 16;
  QAbstractButton* _close;
  QLabel* _name = nullptr;
  QLabel* _line = nullptr;
};

// The card shown when there are no tournaments (its texts are fixed Russian ones).
[[nodiscard]] QWidget* makeEmptyTournamentsCard(QWidget* parent);
// The card shown when there are no saved games; `picture` receives the stone picture label.
[[nodiscard]] QWidget* makeEmptyGamesCard(QWidget* parent, QLabel** picture);
[[nodiscard]] QPixmap emptyGamesPicture(int size, qreal dpr);
// The card shown in place of a list while its first read is under way: a turning indicator and
// "Loading..." (the label is named "loadingText" for retranslation).
[[nodiscard]] QWidget* makeLoadingCard(QWidget* parent);

// The notice of a failed deletion, with the store's reason; nothing without snack bars.
void showDeleteFailed(SnackBars* snackBars, const std::exception& error);

}  // namespace brumora
