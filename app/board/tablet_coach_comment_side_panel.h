#pragma once

#include "board/tablet_side_panel_frame.h"

#include <QColor>
#include <QString>

#include <functional>

class QPlainTextEdit;
class QToolButton;

namespace brumora {

struct TabletCoachCommentSidePanelOptions {
  QString title;  // heading of the open panel, tooltip of the closed one
  QString hint;   // shown in the empty field
  QColor color;   // accent
  QString text;   // the note as the host holds it
  std::function<void(const QString& text)> onChanged;
  QString letter;  // shown on the closed panel
  double width = 220;
  double height = 125;
};

// A small collapsible note panel over a corner of the board area: a circle with a letter when
// closed, a titled note field when open. It keeps no note of its own: every edit goes to
// `onChanged`, and the host's `text` is what the ring shows.
class TabletCoachCommentSidePanel : public TabletSidePanelFrame {
  Q_OBJECT

 public:
  explicit TabletCoachCommentSidePanel(TabletCoachCommentSidePanelOptions options,
                                       QWidget* parent = nullptr);
  ~TabletCoachCommentSidePanel() override;

  // The host's new inputs: a text other than the field's replaces it; a text turned empty closes
  // the panel.
  void setOptions(TabletCoachCommentSidePanelOptions options);
  [[nodiscard]] const TabletCoachCommentSidePanelOptions& options() const { return _options; }

  [[nodiscard]] bool hasNote() const override;
  [[nodiscard]] QPlainTextEdit* field() const { return _field; }
  [[nodiscard]] QToolButton* closeButton() const { return _close; }

 protected:
  void refreshContent() override;

 private:
  void buildContent();
  [[nodiscard]] static TabletSidePanelLook lookOf(const TabletCoachCommentSidePanelOptions& o);

  TabletCoachCommentSidePanelOptions _options;
  bool _applyingHostText = false;

  QToolButton* _close = nullptr;
  TabletPanelNoteFrame* _fieldFrame = nullptr;
  QPlainTextEdit* _field = nullptr;
};

}  // namespace brumora
