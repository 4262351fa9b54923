#pragma once

#include "board/tablet_side_panel_frame.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QTextEdit;
class QToolButton;

namespace brumora {

struct TabletCoachNotePanelOptions {
  QString title;  // heading of the open panel, tooltip of the closed one
  QString hint;   // an editable panel: shown in the empty field
  QColor color;   // accent
  // The note as the host holds it. None or blank: a read-only panel is not shown at all.
  std::optional<QString> text;
  // Set: the note is typed here and every edit goes to it (the live screen); the panel starts
  // closed. None: the note is only shown (the review); the panel starts open.
  std::function<void(const QString& text)> onChanged;
  QString letter;  // shown on the closed panel; may be empty
  std::function<void()> onEdit;  // a read-only panel: when set, a pencil runs it
  double width = 220;
  double height = 125;
};

// One of the coach's two note panels over a corner of the board area: a circle with a letter when
// closed, a titled note when open. It keeps no note of its own: the host's `text` is what it
// shows, and an editable panel hands every edit to `onChanged`.
class TabletCoachNotePanel : public TabletSidePanelFrame {
  Q_OBJECT

 public:
  explicit TabletCoachNotePanel(TabletCoachNotePanelOptions options, QWidget* parent = nullptr);
  ~TabletCoachNotePanel() override;

  // The host's new inputs. Editable: a text other than the field's replaces it; a text turned
  // empty closes the panel. Read only: a text that differs from the previous one and is not blank
  // opens the panel again, even after the user closed it.
  void setOptions(TabletCoachNotePanelOptions options);
  [[nodiscard]] const TabletCoachNotePanelOptions& options() const { return _options; }
  [[nodiscard]] bool isEditable() const { return static_cast<bool>(_options.onChanged); }

  [[nodiscard]] bool hasNote() const override;
  // The note field of an editable panel (none when read only).
  [[nodiscard]] QPlainTextEdit* field() const { return _field; }
  // The note of a read-only panel (none when editable).
  [[nodiscard]] QTextEdit* noteView() const { return _note; }
  // The pencil; none without an edit action.
  [[nodiscard]] QToolButton* editButton() const;
  [[nodiscard]] QToolButton* closeButton() const { return _close; }

 protected:
  void refreshContent() override;

 private:
  void buildContent();
  [[nodiscard]] QWidget* buildField(QWidget* content);
  [[nodiscard]] QWidget* buildNoteView(QWidget* content);
  void showHostText();
  [[nodiscard]] static TabletSidePanelLook lookOf(const TabletCoachNotePanelOptions& o);

  TabletCoachNotePanelOptions _options;
  bool _applyingHostText = false;

  QToolButton* _edit = nullptr;
  QToolButton* _close = nullptr;
  TabletPanelNoteFrame* _frame = nullptr;
  QPlainTextEdit* _field = nullptr;
  QTextEdit* _note = nullptr;
};

}  // namespace brumora
