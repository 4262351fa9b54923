#pragma once

// The "Player × Shot" tab of coach analytics: the filter card and each player's mean percent per
// shot type over the filtered deliveries.

#include "screens/stats/coach/core/coach_shots_model.h"

#include <QList>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace brumora {

class CoachComboBox;
class Surface;

// A drop-down with its label above it, 160 px wide; the shown option cut with an ellipsis (the
// full text is the option's tooltip).
class CoachFilterDropdown : public QWidget {
  Q_OBJECT

 public:
  struct Option {
    QString text;
    QVariant value;  // invalid: "all"
  };
  CoachFilterDropdown(const QString& label, QList<Option> options, QWidget* parent = nullptr);

  [[nodiscard]] CoachComboBox* comboBox() const { return _combo; }
  [[nodiscard]] QString label() const;
  void setLabel(const QString& label);
  // Changes the text of the option at `index`, keeping the choice.
  void setOptionText(int index, const QString& text);
  // The option holding `value` (invalid: "all"), without announcing it.
  void showValue(const QVariant& value);
  [[nodiscard]] QVariant value() const;
  [[nodiscard]] QStringList optionTexts() const;  // as given, not cut

 Q_SIGNALS:
  void chosen(const QVariant& value);

 private:
  QLabel* _label;
  CoachComboBox* _combo;
  QList<Option> _options;
};

// The filter card: player, turn, difficulty, end and, with two games or more, game, in a row that
// wraps.
class CoachFiltersBar : public QWidget {
  Q_OBJECT

 public:
  CoachFiltersBar(const CoachShotsModel& model, std::function<void(CoachFilters)> onChange,
                  QWidget* parent = nullptr);

  void showFilters(const CoachFilters& filters);
  [[nodiscard]] const CoachFilters& filters() const { return _filters; }
  // The labels and the "all" options in the current language.
  void retranslate();

  [[nodiscard]] CoachFilterDropdown* playerField() const { return _player; }
  [[nodiscard]] CoachFilterDropdown* turnField() const { return _turn; }
  [[nodiscard]] CoachFilterDropdown* difficultyField() const { return _difficulty; }
  [[nodiscard]] CoachFilterDropdown* endField() const { return _end; }
  [[nodiscard]] CoachFilterDropdown* gameField() const { return _game; }  // none with one game

 private:
  CoachFilterDropdown* _filterDropdown(const QString& label, QList<CoachFilterDropdown::Option> options);
  void choose(CoachFilterDropdown* field, const QVariant& value);

  const CoachShotsModel& _model;
  std::function<void(CoachFilters)> _onChange;
  CoachFilters _filters;
  CoachFilterDropdown* _player = nullptr;
  CoachFilterDropdown* _turn = nullptr;
  CoachFilterDropdown* _difficulty = nullptr;
  CoachFilterDropdown* _end = nullptr;
  CoachFilterDropdown* _game = nullptr;
};

// The players' table, painted: label column, then Draw, Guard, Tap, Hit and All.
class CoachShotTable : public QWidget {
  Q_OBJECT

 public:
  explicit CoachShotTable(QWidget* parent = nullptr);
  void setRows(const QList<CoachTableRow>& rows);
  // The header in the current language.
  void retranslate();

  [[nodiscard]] int rowCount() const { return int(_cells.size()); }
  // Header texts, then each row's texts.
  [[nodiscard]] const QStringList& header() const { return _header; }
  [[nodiscard]] const QList<QStringList>& cells() const { return _cells; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void measure();

  QStringList _header;
  QList<QStringList> _cells;
  QList<int> _widths;
};

class CoachPlayerShotTypeTab : public QScrollArea {
  Q_OBJECT

 public:
  CoachPlayerShotTypeTab(const CoachShotsModel& model, std::function<void(CoachFilters)> onChange,
                         QWidget* parent = nullptr);

  // Filters and counts again.
  void showFilters(const CoachFilters& filters);
  // Every text in the current language; the filters and the table's figures stay.
  void retranslate();

  [[nodiscard]] CoachFiltersBar* filtersBar() const { return _bar; }
  [[nodiscard]] CoachShotTable* table() const { return _table; }
  // Shown instead of the table when no delivery passes.
  [[nodiscard]] QLabel* emptyMessage() const { return _empty; }

 private:
  const CoachShotsModel& _model;
  CoachFiltersBar* _bar;
  Surface* _tableCard;
  QScrollArea* _tableScroll;
  CoachShotTable* _table;
  QLabel* _empty;
};

}  // namespace brumora
