#pragma once

#include "board/tablet_side_panel_frame.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QTextEdit;
class QToolButton;

namespace brumora {

struct TabletCoachReviewSidePanelOptions {
  QString title;  // heading, and the tooltip of the closed circle
  QColor color;
  std::optional<QString> text;  // the note shown; none or blank: no panel at all
  QString letter;               // on the closed circle; may be empty
  std::function<void()> onEdit;  // when set, a pencil runs it
  double width = 220;
  double height = 125;
};

// One of the review's two note panels: the selected shot's note, read only, over a corner of the
// board. It opens expanded, can be closed to a lettered circle, and opens again by itself when a
// new note arrives. Hidden while there is no note.
class TabletCoachReviewSidePanel : public TabletSidePanelFrame {
  Q_OBJECT

 public:
  explicit TabletCoachReviewSidePanel(TabletCoachReviewSidePanelOptions options,
                                      QWidget* parent = nullptr);
  ~TabletCoachReviewSidePanel() override;

  // The review's new values: a text that differs from the previous one and is not blank
  // expands the panel again, even after the user closed it.
  void setOptions(TabletCoachReviewSidePanelOptions options);
  [[nodiscard]] const TabletCoachReviewSidePanelOptions& options() const { return _options; }

  [[nodiscard]] bool hasNote() const override;
  [[nodiscard]] QTextEdit* noteView() const { return _note; }
  // The pencil; none without an edit action.
  [[nodiscard]] QToolButton* editButton() const;
  [[nodiscard]] QToolButton* closeButton() const { return _close; }

 protected:
  void refreshContent() override;

 private:
  void buildContent();
  void showNote();
  [[nodiscard]] static TabletSidePanelLook lookOf(const TabletCoachReviewSidePanelOptions& o);

  TabletCoachReviewSidePanelOptions _options;
  QToolButton* _edit = nullptr;
  QToolButton* _close = nullptr;
  TabletPanelNoteFrame* _noteFrame = nullptr;
  QTextEdit* _note = nullptr;
};

}  // namespace brumora
