#pragma once

#include "services/auth/user_profile.h"

#include <QAbstractButton>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;

namespace brumora {

class DataSharingService;
class SwitchButton;

// A tappable row of a settings card: an optional leading icon, a title (the button's text) with
// an optional subtitle under it, both wrapping, and at the end an optional icon and, for a
// choice, a radio mark.
class SettingsRow : public QAbstractButton {
  Q_OBJECT

 public:
  struct Look {
    QString leadingIcon{};
    QString trailingIcon{};
    bool radio = false;
  };

  explicit SettingsRow(Look look, QWidget* parent = nullptr);
  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);
  [[nodiscard]] QString subtitle() const;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void checkStateSet() override;

 private:
  void refreshIcons();

  Look _look;
  QLabel* _leading = nullptr;
  QLabel* _title;
  QLabel* _subtitle;
  QLabel* _trailing = nullptr;
  QWidget* _radio = nullptr;
  bool _hovered = false;
};

// The badge of the provider an account signed in with: a 44 x 44 rounded square in the
// provider's colour holding its logo.
class AccountProviderIcon : public QWidget {
  Q_OBJECT

 public:
  explicit AccountProviderIcon(AccountProvider provider, QWidget* parent = nullptr);
  void setProvider(AccountProvider provider);
  [[nodiscard]] AccountProvider provider() const { return _provider; }
  [[nodiscard]] QSize sizeHint() const override { return {44, 44}; }
  // The icon's colour and name for a provider (the background is the colour, faded).
  [[nodiscard]] QColor colorOf(AccountProvider provider) const;
  [[nodiscard]] static QString iconOf(AccountProvider provider);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AccountProvider _provider;
};

// Opens an address in the browser; false when nothing was opened (not https, or refused).
using OpenLink = std::function<void(const QUrl& url)>;

// The room a settings row leaves before its icon and after its end icon.
[[nodiscard]] int settingsRowSidePadding();

// The row that opens the shot scoring guide (a PDF on the web site).
class MethodologyTile : public SettingsRow {
  Q_OBJECT

 public:
  MethodologyTile(QUrl address, OpenLink open, QWidget* parent = nullptr);
  void retranslate();
};

// The privacy block: its heading, the data-sharing switch that follows the service, and the
// three legal pages of the web site.
class PrivacySection : public QWidget {
  Q_OBJECT

 public:
  PrivacySection(DataSharingService* sharing, QString webSiteBase, OpenLink open, QWidget* parent = nullptr);
  void retranslate();
  [[nodiscard]] SwitchButton* sharingSwitch() const { return _switch; }
  [[nodiscard]] const QList<SettingsRow*>& legalRows() const { return _legal; }
  [[nodiscard]] static QStringList legalPaths();

 private:
  void showChoice();

  DataSharingService* _sharing;
  QLabel* _heading;
  QLabel* _switchLabel;
  SwitchButton* _switch;
  QList<SettingsRow*> _legal;
};

// The page of a part of the program that comes in a later version: its title and a line saying so.
class ComingLaterPage : public QWidget {
  Q_OBJECT

 public:
  ComingLaterPage(QString title, std::function<void()> onBack, QWidget* parent = nullptr);
};

}  // namespace brumora
